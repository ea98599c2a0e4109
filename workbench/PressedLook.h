#pragma once
// A toggle button whose pressed state shows plainly. The style's own pressed face differs from
// the released one by a shade that is hard to see, so a pressed button takes the palette's mid
// tone as its face, and a released one its window's usual face.

class QAbstractButton;

namespace ulmar {

// From now on, and at once, the button's face follows its checked state, whether the user or code
// sets it.
void ShowPressedState(QAbstractButton& button);

}  // namespace ulmar
