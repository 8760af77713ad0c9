/*
 * Creates a control, puts its widget into a host window and carries calls and events between the
 * two. Create resolves the class, obtains the interfaces, reparents and places the widget, and
 * last connects a Sink, which maps event numbers to handlers. Get, Put and Call all go through
 * Invoke to the control's dispatch interface. The HostedControl owns one reference to each
 * interface it obtained and to the sink, and its destructor gives them back.
 */
#include "platform/com/ControlHost.h"

#include <QWidget>
#include <cmath>
#include <map>

#include "platform/com/Activation.h"
#include "platform/logging/Log.h"

namespace vornic::com {

double TwipsPerPixel(const QWidget* widget) {
    int dpi = widget ? widget->logicalDpiX() : 96;
    // An inch has 1440 twips, so 96 dots per inch gives 15 and 120 gives 12.
    return dpi > 0 ? 1440.0 / dpi : 15.0;
}

// The host's end of the event connection: a dispatch object called by event number.
class HostedControl::Sink final : public IDispatch {
  public:
    HRESULT QueryInterface(const IID& iid, void** out) override {
        if (!out) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == eventIid) {
            *out = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    uint32_t AddRef() override { return ++refs; }
    uint32_t Release() override {
        uint32_t left = --refs;
        if (!left) delete this;
        return left;
    }
    // Event arguments are not passed on; a handler reads what it needs back from the control.
    HRESULT Invoke(DISPID id, uint16_t, const DispParams&, Variant*) override {
        auto it = handlers.find(id);
        if (it == handlers.end()) return DISP_E_MEMBERNOTFOUND;
        // A handler may replace itself; run a copy.
        std::function<void()> run = it->second;
        run();
        return S_OK;
    }

    IID eventIid;
    std::map<DISPID, std::function<void()>> handlers;

  private:
    ~Sink() = default;
    uint32_t refs = 1;
};

std::unique_ptr<HostedControl> HostedControl::Create(std::string_view progIdOrClsid, QWidget* host,
                                                     const TwipsRect& place,
                                                     registry::Registry& reg, HRESULT* why) {
    HRESULT dummy;
    // Every step stores its status here, so the caller's *why and the log message in fail agree.
    HRESULT& hr = why ? *why : dummy;
    auto fail = [&](const char* step) {
        qCWarning(lcHosting, "the control %.*s was not created: %s failed (0x%08x)",
                  static_cast<int>(progIdOrClsid.size()), progIdOrClsid.data(), step,
                  static_cast<unsigned>(hr));
        return nullptr;
    };
    // Its pointers start as null, so an early return lets the destructor release just what was
    // obtained so far.
    std::unique_ptr<HostedControl> c(new HostedControl);
    hr = CLSIDFromText(reg, progIdOrClsid, &c->clsid_);
    if (Failed(hr)) return fail("finding its class");
    hr = CreateInstance(reg, c->clsid_, IID_IDispatch, reinterpret_cast<void**>(&c->dispatch_));
    if (Failed(hr)) return fail("creating it");
    hr = c->dispatch_->QueryInterface(IID_IWidgetControl,
                                      reinterpret_cast<void**>(&c->widgetControl_));
    if (Failed(hr)) return fail("asking for its widget");
    QWidget* w = c->widgetControl_->Widget();
    if (!w) {
        hr = E_FAIL;
        return fail("making its widget");
    }
    c->host_ = host;
    // Qt hides a widget when its parent changes, so it must be shown again if the host is already
    // visible. A host shown later shows it as well.
    w->setParent(host);
    c->Place(place);
    if (host && host->isVisible()) w->show();

    // Events are optional: a control without them is still usable.
    if (Succeeded(c->dispatch_->QueryInterface(IID_IEventSource,
                                               reinterpret_cast<void**>(&c->events_)))) {
        c->sink_ = new Sink;
        c->sink_->eventIid = IID_IDispatch;
        // Cookie 0 stands for "not connected" and makes the destructor skip Unadvise.
        if (Failed(c->events_->Advise(IID_IDispatch, c->sink_, &c->cookie_))) c->cookie_ = 0;
    }
    hr = S_OK;
    return c;
}

HostedControl::~HostedControl() {
    if (events_) {
        // Disconnects while both the source and the sink are still referenced.
        if (cookie_) events_->Unadvise(cookie_);
        events_->Release();
    }
    if (sink_) sink_->Release();
    if (widgetControl_) widgetControl_->Release();
    if (dispatch_) dispatch_->Release();
}

QWidget* HostedControl::Widget() const {
    return widgetControl_ ? widgetControl_->Widget() : nullptr;
}

void HostedControl::Place(const TwipsRect& place) {
    if (!widgetControl_) return;
    double tpp = TwipsPerPixel(host_ ? host_ : Widget());
    // Rounds to the nearest pixel: at 15 twips per pixel, 22 twips become 1 pixel and 23 become 2.
    auto px = [&](int twips) { return static_cast<int>(std::lround(twips / tpp)); };
    widgetControl_->SetObjectRect(px(place.left), px(place.top), px(place.width), px(place.height));
}

HRESULT HostedControl::Invoke(DISPID id, uint16_t kind, std::vector<Variant>& args,
                              Variant* result) {
    DispParams params{args.data(), static_cast<uint32_t>(args.size())};
    return dispatch_->Invoke(id, kind, params, result);
}

HRESULT HostedControl::Get(DISPID id, Variant* result) {
    std::vector<Variant> none;
    return Invoke(id, DISPATCH_PROPERTYGET, none, result);
}

HRESULT HostedControl::Put(DISPID id, const Variant& value) {
    std::vector<Variant> args{value};
    return Invoke(id, DISPATCH_PROPERTYPUT, args);
}

HRESULT HostedControl::Call(DISPID id, std::vector<Variant> args) {
    return Invoke(id, DISPATCH_METHOD, args);
}

void HostedControl::OnEvent(DISPID event, std::function<void()> handler) {
    // A control without an event source has no sink, and the handler is then dropped silently.
    if (sink_) sink_->handlers[event] = std::move(handler);
}

}  // namespace vornic::com
