#pragma once
// A bounded queue between exactly two threads, one that pushes and one that pops, with neither
// ever waiting for the other: no lock, no allocation after construction, no system call. It is
// how messages cross between the window's thread and JACK's process thread, which must never
// block.

#include <atomic>
#include <cstddef>
#include <memory>
#include <type_traits>

namespace vornic::jack {

template <typename T>
class SpscQueue {
    static_assert(std::is_trivially_copyable_v<T>);
    static_assert(std::atomic<size_t>::is_always_lock_free);

  public:
    // Room for `capacity` items, rounded up to a power of two.
    explicit SpscQueue(size_t capacity) : size_(RoundUp(capacity)), items_(new T[size_]) {}
    SpscQueue(const SpscQueue&) = delete;
    SpscQueue& operator=(const SpscQueue&) = delete;

    // The pushing thread: false when the queue is full (nothing is pushed then).
    bool Push(const T& item) {
        const size_t tail = tail_.load(std::memory_order_relaxed);
        if (tail - head_.load(std::memory_order_acquire) == size_) return false;
        items_[tail & (size_ - 1)] = item;
        tail_.store(tail + 1, std::memory_order_release);
        return true;
    }

    // The popping thread: the oldest item, left in the queue; null when it is empty.
    const T* Front() const {
        const size_t head = head_.load(std::memory_order_relaxed);
        if (head == tail_.load(std::memory_order_acquire)) return nullptr;
        return &items_[head & (size_ - 1)];
    }
    // The popping thread: drops the item Front gave.
    void PopFront() {
        head_.store(head_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    }
    bool Pop(T& item) {
        const T* front = Front();
        if (!front) return false;
        item = *front;
        PopFront();
        return true;
    }

    // Either thread: nothing waits in it (as far as that thread can tell).
    bool Empty() const {
        return head_.load(std::memory_order_acquire) == tail_.load(std::memory_order_acquire);
    }
    // The pushing thread: the items waiting, or more (the other thread may have taken some).
    size_t Size() const {
        return tail_.load(std::memory_order_relaxed) - head_.load(std::memory_order_acquire);
    }
    size_t Capacity() const { return size_; }

  private:
    static size_t RoundUp(size_t n) {
        size_t size = 1;
        while (size < n) size <<= 1;
        return size;
    }

    const size_t size_;
    std::unique_ptr<T[]> items_;
    // Counters that only grow; their difference is the number of items waiting. Apart, so the
    // two threads do not share a cache line.
    alignas(64) std::atomic<size_t> head_{0};
    alignas(64) std::atomic<size_t> tail_{0};
};

}  // namespace vornic::jack
