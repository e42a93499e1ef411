#pragma once
// The post-capture worker as Windows runs it: one short-lived thread per finished capture, with the real
// clipboard, history folder, image files and save dialog behind the portable sequence (capture_worker.h).
#include <chrono>

#include "capture_run/capture_worker.h"

// Starts an unnamed thread that runs the worker with a fresh settings snapshot and returns at once; nobody waits
// for the thread. When the system refuses a thread, the worker runs on the caller's thread instead, so the capture
// is not lost (the caller then waits, also for a save dialog).
void spawn_capture_worker(CapturedImage captured);

// The worker's thread body: COM for the save dialog, the settings snapshot, the sequence. Catches everything and
// reports it as Event::Error.
void capture_done_worker(CapturedImage captured);

// Waits until no worker runs, at most for timeout (Quit: a worker may still be writing the history entry); true
// when none runs any more.
bool wait_for_capture_workers(std::chrono::milliseconds timeout);

// The services of the real program.
WorkerServices system_worker_services();
