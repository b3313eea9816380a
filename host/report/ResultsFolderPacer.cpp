//===- ResultsFolderPacer.cpp ---------------------------------------------===//
#include "report/ResultsFolderPacer.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>

namespace zol::report {
namespace {

double SteadySeconds() {
  return std::chrono::duration<double>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

ResultsFolderPacer::ResultsFolderPacer(std::function<void()> write, Clock now)
    : m_write(std::move(write)),
      m_now(now ? std::move(now) : Clock(SteadySeconds)) {}

void ResultsFolderPacer::Show(std::function<void()> show) {
  if (m_behind)
    m_held.push_back(std::move(show));
  else
    show();
}

void ResultsFolderPacer::PointDone() {
  // Set before the write, so that if it throws the point still counts as waiting and output stays
  // held.
  m_behind = true;
  if (m_now() >= m_due) WriteNow();
}

void ResultsFolderPacer::Tick() {
  if (!m_behind || m_now() < m_due) return;
  try {
    WriteNow();
  } catch (const std::exception&) {
    // Not again before the gap has passed; PointDone reports it.
    m_due = m_now() + kRetryGap;
  }
}

void ResultsFolderPacer::CatchUp() {
  if (m_behind) {
    try {
      WriteNow();
    } catch (const std::exception&) {
      // The output is shown all the same; the final write tells the user.
    }
  }
  // Cleared even after a failed write, so output passed to Show from here on runs at once.
  m_behind = false;
  ShowHeld();
}

void ResultsFolderPacer::WriteNow() {
  const double start = m_now();
  m_write();
  const double end = m_now();
  // A write from 10 s to 11 s makes the next due at 13 s. These lines are reached only if m_write
  // did not throw.
  m_due = end + 2 * (end - start);
  m_behind = false;
  ShowHeld();
}

void ResultsFolderPacer::ShowHeld() {
  std::vector<std::function<void()>> held;
  // Swapping first lets a callback call Show or trigger another write without changing the vector
  // being iterated.
  held.swap(m_held);
  for (auto& show : held) show();
}

}  // namespace zol::report
