// The fake service of the server tests, started for this test binary too.
#include "server/svc_util.cpp"
