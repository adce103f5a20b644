// A fresh settings folder with default settings, the fake platform and the
// display state forgotten, for the display and cursor tests.
#pragma once

namespace om::test {

void freshDisplay();

}  // namespace om::test
