/*
 * Keeps the last rows written in a ring of kMaxRound entries and counts rounds of them that come
 * again. In Take, a running round gets ContinueRound, which holds each expected row. A row that
 * breaks the round makes EndRound write the count and replay the held rows into the ring.
 * StartRound then looks for the row in the ring, nearest first, and otherwise Remember stores it
 * as new.
 */
#include "platform/core/RepeatedRows.h"

std::string CRepeatedRows::Grouped(uint64_t n) {
  std::string digits = std::to_string(n);
  std::string out;
  out.reserve(digits.size() + digits.size() / 3);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before each digit with a multiple of three digits from it to the end: in 21381
    // the 3 at index 2 leaves 3, giving 21,381.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string CRepeatedRows::Summary(std::size_t rows, uint64_t repeats, bool soFar) {
  std::string text = rows == 1 ? std::string("Last row") : "Last " + std::to_string(rows) + " rows";
  text += " repeated " + Grouped(repeats) + (repeats == 1 ? " more time" : " more times");
  if (soFar) text += " so far";
  return text;
}

void CRepeatedRows::Remember(std::string_view row, int tag) {
  SEntry* slot;
  if (mCount < kMaxRound) {
    slot = &mRing[(mStart + mCount++) % kMaxRound];
  } else {
    slot = &mRing[mStart];  // the oldest makes room
    mStart = (mStart + 1) % kMaxRound;
  }
  slot->text.assign(row.data(), row.size());  // keeps the slot's buffer
  slot->tag = tag;
}

bool CRepeatedRows::StartRound(std::string_view row, int tag) {
  for (std::size_t q = 1; q <= mCount; ++q) {
    if (Same(Back(q), row, tag)) {
      mPeriod = q;
      mMatched = 0;
      mRounds = 0;
      return true;
    }
  }
  return false;
}

bool CRepeatedRows::ContinueRound(std::string_view row, int tag, std::vector<SOutput>& out, Clock::time_point now) {
  // The round is the last mPeriod rows written; mMatched of them came again.
  if (!Same(Back(mPeriod - mMatched), row, tag)) return false;
  mHeldSince[mMatched++] = now;
  if (mMatched == mPeriod) {
    ++mRounds;
    mMatched = 0;
  }
  (void)out;
  return true;
}

void CRepeatedRows::EndRound(std::vector<SOutput>& out, Clock::time_point now) {
  const std::size_t period = mPeriod, held = mMatched;
  // The count goes out before the held rows and carries the tag of the round's first row,
  // Back(period).
  if (mRounds > 0) out.push_back({Summary(period, mRounds, false), true, Back(period).tag, now});
  mPeriod = mMatched = 0;
  mRounds = 0;
  // The rows of the unfinished round, as they came. Each one written moves the
  // next one to the same distance back.
  for (std::size_t i = 0; i < held; ++i) {
    SEntry row = Back(period);  // a copy: remembering it may reuse its slot
    out.push_back({row.text, false, row.tag, mHeldSince[i]});
    Remember(row.text, row.tag);
  }
}

bool CRepeatedRows::Take(std::string_view row, int tag, std::vector<SOutput>& out, Clock::time_point now) {
  if (mPeriod > 0) {
    if (ContinueRound(row, tag, out, now)) return false;
    EndRound(out, now);
  }
  if (StartRound(row, tag)) {
    ContinueRound(row, tag, out, now);
    return false;
  }
  Remember(row, tag);
  return true;
}

void CRepeatedRows::ForgetLast() {
  if (mPeriod == 0 && mCount > 0) --mCount;
}

void CRepeatedRows::Flush(std::vector<SOutput>& out, Clock::time_point now) {
  if (mPeriod > 0) EndRound(out, now);
  // Emptying the ring makes the next row new even when it matches a row written before the flush.
  mStart = mCount = 0;
}
