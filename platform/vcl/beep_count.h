#pragma once
// How many times Beep (application.h) has been asked for in this process:
// what a test of a key refused with a beep reads.

namespace vcl {

int BeepCount();

}  // namespace vcl
