/*
 * Ties a handle's release to scope: moving empties the source, so one owner at a time calls
 * Release, and Invalid marks an owner with nothing to release.
 */
#pragma once
#include <utility>

// Move-only owner of one Win32 handle; Release is the call that pairs with the acquiring call.
template <class H, auto Release, H Invalid = H{}>
class Owned {
public:
    Owned() = default;
    explicit Owned(H handle) : handle_(handle) {}
    Owned(Owned&& other) noexcept : handle_(std::exchange(other.handle_, Invalid)) {}
    Owned& operator=(Owned&& other) noexcept {
        if (this != &other) reset(std::exchange(other.handle_, Invalid));
        return *this;
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned() { reset(); }

    H get() const { return handle_; }
    explicit operator bool() const { return handle_ != Invalid; }
    // Gives the handle up without calling Release; the caller has to do that from now on.
    H release() { return std::exchange(handle_, Invalid); }
    void reset(H handle = Invalid) {
        if (handle_ != Invalid) Release(handle_);
        handle_ = handle;
    }

private:
    H handle_ = Invalid;
};
