#pragma once
// The event pump: lets every pending window event run, then returns.

namespace vornic::forms {

void DoEvents();

}  // namespace vornic::forms
