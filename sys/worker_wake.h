#pragma once
// The window layer's side of the worker-ended hook: a worker's end wakes a sleeping
// WaitForEvents / WaitPumping on the window thread.

// Installs the hook once (later calls do nothing). The waits call it themselves before they
// look at a worker, so no one else has to remember it.
void EnsureWorkerWake();
