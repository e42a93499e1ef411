#pragma once
#include <objbase.h>

// This thread in a single-threaded COM apartment for as long as the owner lives (the shell's dialogs need one).
// Balanced only when the initialisation counted; S_FALSE, already initialised in the same mode, counts too. A
// thread already in the multithreaded apartment keeps it.
class ComApartment {
public:
    ComApartment() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
    ~ComApartment() {
        if (SUCCEEDED(result_)) CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    HRESULT result_;
};
