// The local stand-in for the maker's service, shared with the server tests.
#include "server/svc_util.cpp"
