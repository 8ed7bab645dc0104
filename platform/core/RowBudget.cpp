/*
 * Applies two token buckets to log rows. A shared one refills kRowsPerSecond a second up to
 * kBurst. Each place has its own, refilling one token per kSiteRefill up to its burst. Take finds
 * or makes the row's place and tests the place's bucket, then the shared one. A refused row is
 * counted on its place or globally, and TakeDue turns those counts into report rows and clears
 * them.
 */
#include "platform/core/RowBudget.h"

#include <algorithm>

#include "platform/core/RepeatedRows.h"

namespace {

using Seconds = std::chrono::duration<double>;

// "60 s", "1 s".
std::string SecondsText(CRowBudget::Clock::duration d) {
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(d).count();
  // Spans under a second still read as 1 s.
  return std::to_string(s < 1 ? 1 : s) + " s";
}

}  // namespace

std::string CRowBudget::SizeText(std::size_t bytes) {
  // Only whole multiples of 2^20 read as MB: 8388608 gives "8 MB", 20000 gives "20000 bytes".
  if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MB";
  return std::to_string(bytes) + " bytes";
}

std::string CRowBudget::SiteOf(std::string_view row) {
  std::string site;
  site.reserve(std::min<std::size_t>(row.size(), 256));
  bool inDigits = false;
  for (char c : row) {
    if (site.size() >= 256) break;  // long rows: their start names the place
    const bool digit = c >= '0' && c <= '9';
    if (!digit) {
      site += c;
    } else if (!inDigits) {
      site += '#';
    }
    inDigits = digit;
  }
  return site;
}

void CRowBudget::Refill(SSite& site, Clock::time_point now) const {
  // The gain is the elapsed fraction of kSiteRefill: 30 s adds half a token, capped at the place's
  // burst.
  const double gained = Seconds(now - site.refilled) / Seconds(kSiteRefill);
  if (gained > 0) site.tokens = std::min<double>(site.burst, site.tokens + gained);
  site.refilled = now;
}

void CRowBudget::ForgetIdlestSite() {
  auto idlest = mSites.end();
  for (auto it = mSites.begin(); it != mSites.end(); ++it) {
    if (it->second.leftOut > 0) continue;  // its count is still to be written
    if (idlest == mSites.end() || it->second.lastUsed < idlest->second.lastUsed) idlest = it;
  }
  if (idlest != mSites.end()) mSites.erase(idlest);
}

bool CRowBudget::Take(std::string_view row, std::string_view site, int tag, Clock::time_point now) {
  // The first call sets mRefilled to now, so no time before it adds tokens.
  if (!mStarted) {
    mStarted = true;
    mRefilled = now;
  }
  // 0.5 s elapsed adds 10 tokens at 20 a second, up to kBurst.
  mTokens = std::min<double>(kBurst, mTokens + Seconds(now - mRefilled).count() * kRowsPerSecond);
  mRefilled = now;

  std::string key = site.empty() ? SiteOf(row) : std::string(site);
  auto it = mSites.find(key);
  if (it == mSites.end()) {
    if (mSites.size() >= kMaxSites) ForgetIdlestSite();
    if (mSites.size() >= kMaxSites) {
      // Every place remembered has a count to write: the row counts against all places.
      if (mLeftOut++ == 0) mFirstLeftOut = now;
      mLeftOutTag = tag;
      return false;
    }
    SSite fresh;
    fresh.refilled = now;
    fresh.lastReport = now;  // its first count comes a period after it began
    if (site.empty()) fresh.burst = kGuessedSiteBurst;
    fresh.tokens = fresh.burst;
    it = mSites.emplace(std::move(key), std::move(fresh)).first;
  }
  SSite& s = it->second;
  s.lastUsed = now;
  Refill(s, now);
  // A place out of tokens keeps the row's text and tag for its count row; the shared bucket is not
  // touched.
  if (s.tokens < 1.0) {
    if (s.leftOut++ == 0) s.firstLeftOut = now;
    s.last.assign(row.data(), row.size());
    s.tag = tag;
    return false;
  }
  if (mTokens < 1.0) {
    if (mLeftOut++ == 0) mFirstLeftOut = now;
    mLeftOutTag = tag;
    return false;
  }
  // Both buckets pay only after the row passes both tests, so a row refused by one spends nothing
  // from the other.
  s.tokens -= 1.0;
  mTokens -= 1.0;
  return true;
}

void CRowBudget::TakeDue(std::vector<SLeftOut>& out, bool all, Clock::time_point now) {
  for (auto& [key, s] : mSites) {
    // Without all, a place reports at most once per kReportPeriod after its last report; a new
    // place counts its creation as that report.
    if (s.leftOut == 0 || (!all && now - s.lastReport < kReportPeriod)) continue;
    // The time since the first row left out (at least since the last count).
    const Clock::duration span = now - std::max(s.firstLeftOut, s.lastReport);
    out.push_back({CRepeatedRows::Grouped(s.leftOut) + " more " + (s.leftOut == 1 ? "row" : "rows") +
                       " from the same place left out in " + SecondsText(span) + " (a place writes " +
                       std::to_string(s.burst) + " rows at once, then 1 a minute); the last: " + s.last,
                   s.tag});
    s.leftOut = 0;
    s.last.clear();
    s.last.shrink_to_fit();
    s.lastReport = now;
  }
  if (mLeftOut > 0 && (all || now - mFirstLeftOut >= kReportPeriod)) {
    out.push_back({CRepeatedRows::Grouped(mLeftOut) + (mLeftOut == 1 ? " row" : " rows") + " left out in " +
                       SecondsText(now - mFirstLeftOut) + ": more than " + std::to_string(kRowsPerSecond) +
                       " rows a second (" + std::to_string(kBurst) + " at once)",
                   mLeftOutTag});
    mLeftOut = 0;
  }
}
