#pragma once
// Hosting a control on a window: create it by ProgID or class identifier, make its widget a
// child of the host window at a place given in twips, call it by operation number and receive
// its events by event number.
//
//   auto bar = HostedControl::Create("Dravex2.VPosBar", this, {x, y, w, h});
//   bar->OnEvent(1, [&] { ... bar->Get(0x68030002) ... });   // OnScroll
//   bar->Put(0x68030001, Variant::Int32(127000));            // gRange
//
// The control lives as long as its HostedControl; destroying it destroys the control's widget.

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/com/Com.h"
#include "platform/registry/Registry.h"

class QWidget;

namespace vornic::com {

// Twips per pixel of the screen the widget is on (15 at 96 dots per inch).
double TwipsPerPixel(const QWidget* widget);

struct TwipsRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

class HostedControl {
  public:
    // progIdOrClsid: "Dravex2.VPosBar" or "{…}". Null on failure, with the status in *why.
    static std::unique_ptr<HostedControl> Create(
        std::string_view progIdOrClsid, QWidget* host, const TwipsRect& place,
        registry::Registry& reg = registry::Registry::User(), HRESULT* why = nullptr);
    ~HostedControl();
    HostedControl(const HostedControl&) = delete;
    HostedControl& operator=(const HostedControl&) = delete;

    // The control's widget, a child of the host window (null once the host destroyed it).
    QWidget* Widget() const;
    const CLSID& Clsid() const { return clsid_; }

    // Offers the control a new place and size; the control may keep another size.
    void Place(const TwipsRect& place);

    // Calls by operation number. Arguments go by reference and come back unchanged.
    HRESULT Invoke(DISPID id, uint16_t kind, std::vector<Variant>& args, Variant* result = nullptr);
    HRESULT Get(DISPID id, Variant* result);
    HRESULT Put(DISPID id, const Variant& value);
    HRESULT Call(DISPID id, std::vector<Variant> args);

    // Runs the handler whenever the control raises this event number; replaces an earlier one.
    void OnEvent(DISPID event, std::function<void()> handler);

    // The raw interfaces, for hosts that need more.
    IDispatch* Dispatch() const { return dispatch_; }

  private:
    class Sink;
    HostedControl() = default;

    CLSID clsid_;
    IDispatch* dispatch_ = nullptr;
    IWidgetControl* widgetControl_ = nullptr;
    IEventSource* events_ = nullptr;
    Sink* sink_ = nullptr;
    uint32_t cookie_ = 0;
    QWidget* host_ = nullptr;
};

}  // namespace vornic::com
