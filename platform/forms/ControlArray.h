#pragma once
// Controls that share a name and differ by an index. The array hands out its elements by index
// (nothing outside it, so a step on a missing element fails on its own) and connects one
// handler to the same event of every element; the event carries the element's index.

#include <QObject>
#include <vector>

namespace vornic::forms {

template <class T>
class ControlArray {
  public:
    void Add(T* control) { items_.push_back(control); }
    // The element of this index, or nothing.
    T* operator()(int index) const {
        return index >= 0 && index < Count() ? items_[static_cast<size_t>(index)] : nullptr;
    }
    int Count() const { return static_cast<int>(items_.size()); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

    template <class Signal, class Handler>
    void Connect(Signal signal, const QObject* context, Handler handler) const {
        for (T* item : items_) QObject::connect(item, signal, context, handler);
    }

  private:
    std::vector<T*> items_;
};

}  // namespace vornic::forms
