#pragma once
// Bytes held by operator new in this process, for tests that bound what a run keeps. A test
// program that asks links heldbytes.cpp, which replaces the global operator new and delete.

namespace testsupport {

long long HeldBytes();

}  // namespace testsupport
