#pragma once
// One slider object as hosts see it: PosBar (vertical) or VPosBar (horizontal), the same logic
// for both. Hosts reach it only through its interfaces: the dispatch interface _PosBar or
// _VPosBar (checked against the type library), the event source for __PosBar or __VPosBar,
// and the widget.

#include <QPointer>
#include <memory>
#include <vector>

#include "platform/com/Com.h"
#include "platform/com/TypeLib.h"
#include "slider/SliderModel.h"
#include "slider/SliderView.h"

namespace dravex {

class SliderControl final : public vornic::com::IDispatch,
                            public vornic::com::IEventSource,
                            public vornic::com::IWidgetControl {
  public:
    // A new object with one reference.
    static SliderControl* New(const vornic::com::CoClassDesc& cls);

    // IUnknown
    vornic::com::HRESULT QueryInterface(const vornic::com::IID& iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    // IDispatch
    vornic::com::HRESULT Invoke(vornic::com::DISPID id, uint16_t kind,
                                const vornic::com::DispParams& params,
                                vornic::Variant* result) override;
    // IEventSource
    vornic::com::HRESULT Advise(const vornic::com::IID& eventIid, vornic::com::IDispatch* sink,
                                uint32_t* cookie) override;
    vornic::com::HRESULT Unadvise(uint32_t cookie) override;
    // IWidgetControl
    QWidget* Widget() override;
    vornic::com::HRESULT SetObjectRect(int x, int y, int width, int height) override;

    // Objects of this library alive now, plus server locks.
    static long LiveCount();
    static void Lock(bool lock);

  private:
    using Args = std::vector<vornic::Variant>;
    using Handler = vornic::com::HRESULT (SliderControl::*)(const Args&, vornic::Variant*);
    struct Member {
        vornic::com::DISPID id;
        uint16_t kind;
        Handler run;
    };
    static const Member kMembers[];

    explicit SliderControl(const vornic::com::CoClassDesc& cls);
    ~SliderControl();

    vornic::com::HRESULT GetBValue(const Args&, vornic::Variant* result);
    vornic::com::HRESULT PutBValue(const Args&, vornic::Variant*);
    vornic::com::HRESULT GetRange(const Args&, vornic::Variant* result);
    vornic::com::HRESULT PutRange(const Args& args, vornic::Variant*);
    vornic::com::HRESULT CallASetValue(const Args& args, vornic::Variant*);
    vornic::com::HRESULT CallASelBackground(const Args& args, vornic::Variant*);
    vornic::com::HRESULT GetAEnabled(const Args&, vornic::Variant* result);
    vornic::com::HRESULT PutAEnabled(const Args& args, vornic::Variant*);

    void Fire(SliderEvent event);

    const vornic::com::CoClassDesc& class_;
    uint32_t refs_ = 1;
    std::shared_ptr<SliderModel> model_;
    QPointer<SliderView> view_;
    bool enabled_ = true;  // kept here too, for when the host has destroyed the widget
    struct Connection {
        uint32_t cookie;
        vornic::com::IDispatch* sink;
    };
    std::vector<Connection> sinks_;
    uint32_t nextCookie_ = 1;
};

}  // namespace dravex
