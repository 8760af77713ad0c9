#pragma once
// The message boxes the engine shows: the window layer draws them, tests record them.

#include <string>

namespace vornic {

enum class MsgIcon { Information, Stop };

// Shows a box with an OK button only and returns when the user has closed it. `details`, when
// there are any, are behind its Show Details button: the lines the program left about why.
struct MessageBoxes {
    virtual ~MessageBoxes() = default;
    virtual void Show(const std::string& text, const std::string& title, MsgIcon icon,
                      const std::string& details = {}) = 0;
};

}  // namespace vornic
