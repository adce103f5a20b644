// A fresh settings folder, fake desktop and empty UI queues for a test.
#pragma once

namespace om::test {
void freshUi();
}
