#pragma once
// Pictures of the skin folder: the folder "skin" beside the program, read each time a state
// needs a picture. A load that fails for any reason leaves the picture that was there. On a
// screen with more than one device pixel to a logical one (a scale factor above 1), a picture
// drawn at twice the size beside the file ("main@2x.bmp" beside "main.bmp") is taken instead
// when there is one; it shows at the same logical size.

#include <QString>
#include <string_view>

#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"

namespace vornic {

QString SkinFolder();

// True when the picture was replaced. A missing control, or a file that is missing or not a
// sound bitmap, change nothing.
bool LoadSkinPicture(forms::Image* control, std::string_view fileName,
                     const QString& folder = SkinFolder());
// The window's background picture.
bool LoadSkinPicture(forms::Form* form, std::string_view fileName,
                     const QString& folder = SkinFolder());

// The control shows nothing again; the art under it is seen.
void ClearPicture(forms::Image* control);

}  // namespace vornic
