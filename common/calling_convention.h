// The calling convention of every entry and of every routine the filter and
// the host call through a pointer: cdecl, the caller pops the arguments. It
// is spelled out on 32-bit x86, where a host compiled with another default
// (stdcall through /Gz or -mrtd) would otherwise disagree with the filter;
// other targets have one convention.
#pragma once

#if defined(_WIN32) && (defined(_M_IX86) || defined(__i386__))
#define VW_CALL __cdecl
#elif defined(__i386__) && defined(__GNUC__)
#define VW_CALL __attribute__((cdecl))
#else
#define VW_CALL
#endif
