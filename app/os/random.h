// Cryptographic random bytes from the operating system (declared with the
// protection calls in crypto.h).
#pragma once

#include "os/crypto.h"
