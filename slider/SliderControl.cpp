/*
 * Joins one slider model and its view to a host through reference-counted interfaces. A host's
 * call is checked against the type library, then finds its handler in kMembers; the handler works
 * on the model and syncs the view where the thumb may have moved. Events come back the other way,
 * from the model's raise callback through Fire to the advised sinks. The host's window can destroy
 * the view before this object goes, so view_ is tested before use and the model keeps answering.
 */
#include "slider/SliderControl.h"

#include <QGuiApplication>
#include <QScreen>
#include <atomic>

#include "slider/Dravex2.h"
#include "slider/SliderAccessible.h"

namespace dravex {

using namespace vornic::com;
using vornic::Variant;

namespace {
std::atomic<long> g_live{0};
}

long SliderControl::LiveCount() {
    return g_live.load();
}
// Locks share the counter with live objects, so each lock needs its matching unlock before the
// count can return to zero.
void SliderControl::Lock(bool lock) {
    lock ? ++g_live : --g_live;
}

// A property's get and put share a number, so the kind is part of the key. A handler is reached
// only if the type library describes the same pair.
const SliderControl::Member SliderControl::kMembers[] = {
    {DISPID_BValue, DISPATCH_PROPERTYGET, &SliderControl::GetBValue},
    {DISPID_BValue, DISPATCH_PROPERTYPUT, &SliderControl::PutBValue},
    {DISPID_gRange, DISPATCH_PROPERTYGET, &SliderControl::GetRange},
    {DISPID_gRange, DISPATCH_PROPERTYPUT, &SliderControl::PutRange},
    {DISPID_ASetValue, DISPATCH_METHOD, &SliderControl::CallASetValue},
    {DISPID_ASelBackground, DISPATCH_METHOD, &SliderControl::CallASelBackground},
    {DISPID_AEnabled, DISPATCH_PROPERTYGET, &SliderControl::GetAEnabled},
    {DISPID_AEnabled, DISPATCH_PROPERTYPUT, &SliderControl::PutAEnabled},
};

SliderControl* SliderControl::New(const CoClassDesc& cls) {
    return new SliderControl(cls);
}

SliderControl::SliderControl(const CoClassDesc& cls) : class_(cls) {
    ++g_live;
    ControlMade();
    const Axis axis = cls.clsid == CLSID_PosBar ? Axis::Vertical : Axis::Horizontal;
    // The model counts in the twips of the screen: 15 per pixel at 96 dots per inch.
    const QScreen* screen = QGuiApplication::primaryScreen();
    // 96 dpi gives 15 twips per pixel and 120 dpi gives 12; without a screen, or with a dpi of
    // zero, it is 15.
    const double dpi = screen ? screen->logicalDotsPerInchX() : 96;
    model_ = std::make_shared<SliderModel>(axis, static_cast<float>(dpi > 0 ? 1440 / dpi : 15));
    view_ = new SliderView(model_);
    view_->setObjectName(cls.name);
    // The callback holds a bare this and takes no reference, so the destructor has to clear it.
    model_->raise = [this](SliderEvent e) { Fire(e); };
}

SliderControl::~SliderControl() {
    // Cleared first: the view shares the model and can outlive this object when its deletion is
    // deferred.
    model_->raise = nullptr;
    for (const Connection& c : sinks_) c.sink->Release();
    if (view_) {
        view_->hide();
        // Released from inside one of its own mouse handlers: let the handler finish first.
        if (view_->Busy())
            view_->deleteLater();
        else
            delete view_;
    }
    ControlGone();
    // Last of all, since a count of zero tells the host that the library may be unloaded.
    --g_live;
}

HRESULT SliderControl::QueryInterface(const IID& iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // IUnknown is answered with the IDispatch pointer each time, so hosts can compare two such
    // pointers to tell whether they hold the same object.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == class_.dispatch->iid)
        *out = static_cast<IDispatch*>(this);
    else if (iid == IID_IEventSource)
        *out = static_cast<IEventSource*>(this);
    else if (iid == IID_IWidgetControl)
        *out = static_cast<IWidgetControl*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

uint32_t SliderControl::AddRef() {
    return ++refs_;
}

uint32_t SliderControl::Release() {
    // The count is copied because refs_ no longer exists after the delete. It is a plain integer,
    // so references must be taken and dropped on one thread.
    uint32_t left = --refs_;
    if (!left) delete this;
    return left;
}

HRESULT SliderControl::Invoke(DISPID id, uint16_t kind, const DispParams& params, Variant* result) {
    const FuncDesc* func = nullptr;
    Args args;
    // Handlers index args without checking: a wrong count or an argument that does not convert is
    // turned away here.
    HRESULT hr = PrepareCall(*class_.dispatch, id, kind, params, &func, &args);
    if (Failed(hr)) return hr;
    for (const Member& m : kMembers)
        if (m.id == func->id && m.kind == func->kind) {
            Variant out;
            hr = (this->*m.run)(args, &out);
            // The caller's variant is written only on success, and a null result just drops the
            // value.
            if (Succeeded(hr) && result) *result = out;
            return hr;
        }
    return DISP_E_MEMBERNOTFOUND;
}

HRESULT SliderControl::GetBValue(const Args&, Variant* result) {
    *result = model_->Value();
    return S_OK;
}

// Accepted and dropped: the control keeps its value itself.
HRESULT SliderControl::PutBValue(const Args&, Variant*) {
    return S_OK;
}

HRESULT SliderControl::GetRange(const Args&, Variant* result) {
    *result = model_->Range();
    return S_OK;
}

HRESULT SliderControl::PutRange(const Args& args, Variant*) {
    // The view is not synced, so the thumb stays put until a later refresh or ASetValue.
    model_->SetRange(args[0]);
    return S_OK;
}

HRESULT SliderControl::CallASetValue(const Args& args, Variant*) {
    model_->ASetValue(static_cast<int32_t>(args[0].GetNumber()));
    if (view_) view_->Sync();
    return S_OK;
}

HRESULT SliderControl::CallASelBackground(const Args& args, Variant*) {
    const int16_t cross = static_cast<int16_t>(args[1].GetNumber());
    bool loaded = view_ && view_->LoadTrackPicture(QString::fromStdString(args[0].GetText()));
    if (loaded) {
        // The size is read after loading, as the new picture sets the track: 100 x 20 pixels at 15
        // twips become 1500 x 300.
        const QSize px = view_->TrackPicture()->size();
        const float tpp = model_->PixelTwips();
        Rect track{0, 0, px.width() * tpp, px.height() * tpp};
        model_->ApplySkin(&track, cross);
    } else {
        // Without a new picture the track keeps its size, but the thumb still takes the new
        // offset, and the call succeeds.
        model_->ApplySkin(nullptr, cross);
    }
    if (view_) view_->Sync();
    return S_OK;
}

HRESULT SliderControl::GetAEnabled(const Args&, Variant* result) {
    *result = Variant::Bool(view_ ? view_->PicturesEnabled() : enabled_);
    return S_OK;
}

HRESULT SliderControl::PutAEnabled(const Args& args, Variant*) {
    if (!view_) return E_FAIL;  // the pictures are gone with the host's window
    const bool enabled = args[0].GetNumber() != 0;
    view_->SetPicturesEnabled(enabled);
    // Read back from the view, so a flag that did not take is reported below, and a later get
    // without a view returns the last real state.
    enabled_ = view_->PicturesEnabled();
    return enabled_ == enabled ? S_OK : E_FAIL;
}

HRESULT SliderControl::Advise(const IID& eventIid, IDispatch* sink, uint32_t* cookie) {
    if (!sink || !cookie) return E_POINTER;
    if (!(eventIid == IID_IDispatch || eventIid == class_.events->iid))
        return CONNECT_E_CANNOTCONNECT;
    sink->AddRef();
    *cookie = nextCookie_++;
    // Duplicates are not looked for: a sink advised twice gets two cookies and hears each event
    // twice.
    sinks_.push_back({*cookie, sink});
    return S_OK;
}

HRESULT SliderControl::Unadvise(uint32_t cookie) {
    for (auto it = sinks_.begin(); it != sinks_.end(); ++it)
        if (it->cookie == cookie) {
            IDispatch* sink = it->sink;
            // Erased before the release, because releasing may destroy the sink and call back into
            // this object, which could invalidate the iterator.
            sinks_.erase(it);
            sink->Release();
            return S_OK;
        }
    return CONNECT_E_NOCONNECTION;
}

void SliderControl::Fire(SliderEvent event) {
    if (view_) view_->Sync();  // the host's handler sees the thumb where the value says
    // A handler may disconnect or release us; keep both alive for the round.
    AddRef();
    // The copy lets handlers change sinks_ during the loop. A sink disconnected midway still gets
    // this event; one added midway waits for the next.
    std::vector<Connection> round = sinks_;
    for (const Connection& c : round) c.sink->AddRef();
    for (const Connection& c : round)
        c.sink->Invoke(static_cast<DISPID>(event), DISPATCH_METHOD, DispParams{}, nullptr);
    for (const Connection& c : round) c.sink->Release();
    // This may delete the object, so nothing may touch members after it.
    Release();
}

QWidget* SliderControl::Widget() {
    return view_;
}

HRESULT SliderControl::SetObjectRect(int x, int y, int width, int height) {
    if (!view_) return E_FAIL;
    // The size is only an offer: the view keeps that of its track picture.
    view_->Offer(x, y, width, height);
    return S_OK;
}

}  // namespace dravex
