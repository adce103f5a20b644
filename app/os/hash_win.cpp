/*
 * Computes SHA-256 with bcrypt.dll, whose functions are looked up at run time. The first sha256
 * call fills one Procs record with them and an algorithm handle, which later calls share; each
 * call makes and destroys its own hash object. A null alg is the one sign that hashing is
 * unavailable.
 */
#include <windows.h>
#include <bcrypt.h>

#include "os/hash.h"
#include "os/procs_win.h"

namespace om::os {

namespace {

using OpenFn = NTSTATUS(WINAPI*)(BCRYPT_ALG_HANDLE*, LPCWSTR, LPCWSTR, ULONG);
using CloseFn = NTSTATUS(WINAPI*)(BCRYPT_ALG_HANDLE, ULONG);
using CreateFn = NTSTATUS(WINAPI*)(BCRYPT_ALG_HANDLE, BCRYPT_HASH_HANDLE*, PUCHAR, ULONG, PUCHAR, ULONG, ULONG);
using DataFn = NTSTATUS(WINAPI*)(BCRYPT_HASH_HANDLE, PUCHAR, ULONG, ULONG);
using FinishFn = NTSTATUS(WINAPI*)(BCRYPT_HASH_HANDLE, PUCHAR, ULONG, ULONG);
using DestroyFn = NTSTATUS(WINAPI*)(BCRYPT_HASH_HANDLE);

struct Procs {
  OpenFn open;
  CloseFn close;
  CreateFn create;
  DataFn data;
  FinishFn finish;
  DestroyFn destroy;
  BCRYPT_ALG_HANDLE alg = nullptr;
};

const Procs& procs() {
  // One algorithm handle for the process: BCrypt allows concurrent hashes on it.
  static Procs p = [] {
    Procs r{};
    r.open = reinterpret_cast<OpenFn>(win::systemProc(L"bcrypt.dll", "BCryptOpenAlgorithmProvider"));
    r.close = reinterpret_cast<CloseFn>(win::systemProc(L"bcrypt.dll", "BCryptCloseAlgorithmProvider"));
    r.create = reinterpret_cast<CreateFn>(win::systemProc(L"bcrypt.dll", "BCryptCreateHash"));
    r.data = reinterpret_cast<DataFn>(win::systemProc(L"bcrypt.dll", "BCryptHashData"));
    r.finish = reinterpret_cast<FinishFn>(win::systemProc(L"bcrypt.dll", "BCryptFinishHash"));
    r.destroy = reinterpret_cast<DestroyFn>(win::systemProc(L"bcrypt.dll", "BCryptDestroyHash"));
    // The algorithm is opened only when every function sha256 uses was found, so a non-null alg
    // also means that those pointers can be called untested.
    if (r.open && r.create && r.data && r.finish && r.destroy && r.open(&r.alg, L"SHA256", nullptr, 0) < 0)
      r.alg = nullptr;
    return r;
  }();
  return p;
}

}  // namespace

// bcrypt.dll is part of every Windows since Vista; when it cannot answer, the
// digest is all zeros (callers name files with it, they never trust it).
Digest sha256(std::string_view bytes) {
  Digest d{};
  const Procs& p = procs();
  if (!p.alg) return d;
  BCRYPT_HASH_HANDLE h = nullptr;
  if (p.create(p.alg, &h, nullptr, 0, nullptr, 0, 0) < 0) return d;
  bool ok = true;
  const char* at = bytes.data();
  size_t left = bytes.size();
  while (ok && left > 0) {
    // The length parameter is 32 bits wide, so input goes in pieces of at most 1 GiB; 2.5 GiB
    // makes three.
    ULONG n = ULONG(left > 0x40000000 ? 0x40000000 : left);
    ok = p.data(h, reinterpret_cast<PUCHAR>(const_cast<char*>(at)), n, 0) >= 0;
    at += n;
    left -= n;
  }
  // Clearing d keeps a partly written digest from being returned.
  if (!ok || p.finish(h, d.data(), ULONG(d.size()), 0) < 0) d.fill(0);
  p.destroy(h);
  return d;
}

}  // namespace om::os
