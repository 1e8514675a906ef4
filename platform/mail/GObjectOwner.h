#pragma once

// Include after <gmime/gmime.h>: the glib headers it pulls in use names that Qt's headers
// define as macros.

#include <memory>

namespace platform::mail {

// A GObject (a GMime message, part or stream) owned as a unique_ptr: its reference is
// dropped on every way out.
template <typename T>
struct GObjectUnref {
    void operator()(T* object) const
    {
        if (object != nullptr)
            g_object_unref(object);
    }
};
template <typename T>
using Owned = std::unique_ptr<T, GObjectUnref<T>>;

}  // namespace platform::mail
