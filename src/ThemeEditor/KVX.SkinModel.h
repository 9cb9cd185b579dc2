#pragma once
// The skin model's start and end, run on the main thread after the core and graphics libraries
// have started: its class registrations, the default theme and the services it installs. The end
// goes in the reverse order.

void InitializeSkinModel();
// Runs every step to the end and raises the first error after.
void FinalizeSkinModel();
