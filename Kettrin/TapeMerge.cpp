#include "Kettrin/TapeMerge.h"

#include <algorithm>
#include <cstring>
#include <regex>

#include "Kettrin/DamagedLoads.h"
#include "loadfile/ByteValues.h"

namespace {

// One capture's copy of a load: its data bytes in tape order, as far as it
// holds them.
struct Copy {
    int capture = 0;
    const Load* load = nullptr;
    std::vector<unsigned char> bytes;
    bool whole = false;   // read to its end marker: every byte and the check sum
    bool intact = false;  // whole, with matching check sums
    int count = 0;        // the load's byte count
    unsigned char tapeSum = 0;  // the check sum on the tape, when whole
    // The load before it in its capture is intact (or there is none): its
    // header was measured from the end of a load read cleanly.
    bool afterIntact = true;
};

// A load of the tape: its copies, at most one a capture, in capture order.
struct Slot {
    std::vector<Copy> copies;
};

int halfSize(int count) { return (count + 1) / 2; }

unsigned char checkSumOf(const std::vector<unsigned char>& bytes)
{
    unsigned char sum = 0xA5;
    for (unsigned char value : bytes)
        sum = static_cast<unsigned char>(sum + value);
    return static_cast<unsigned char>(0xFF - sum);
}

// The bytes a decoded load holds. A whole load holds all of them; one broken
// off holds the pairs stored before the break (its count may take in the
// first byte of a pair never completed, which its data lacks).
Copy copyOf(const Load& load, int capture)
{
    Copy copy;
    copy.capture = capture;
    copy.load = &load;
    copy.whole = load.getCheckSumRead();
    copy.intact = copy.whole && !load.isDamaged();
    copy.count = std::clamp(load.getByteCount(), 0, Load::dataSize);
    copy.tapeSum = load.getReadCheckSum();
    const int held = copy.whole ? copy.count : copy.count / 2 * 2;
    copy.bytes.resize(static_cast<std::size_t>(held));
    if (load.getFormat() == 1) {
        std::copy(load.data, load.data + held, copy.bytes.begin());
        return copy;
    }
    // Interleaved: pair j is data[j] and data[k + j], bit by bit.
    const int k = halfSize(copy.count);
    for (int j = 0; 2 * j < held; ++j) {
        unsigned char first = 0;
        unsigned char second = 0;
        interleaveBits(load.data[j], load.data[k + j], &first, &second);
        copy.bytes[static_cast<std::size_t>(2 * j)] = reverseBits(first);
        if (2 * j + 1 < held)
            copy.bytes[static_cast<std::size_t>(2 * j + 1)] = reverseBits(second);
    }
    return copy;
}

// Lays data bytes out in the load as the decoder leaves a load of the format
// and byte count: the whole pairs only (and, for a whole load of an odd
// count, the check sum as the second byte of its last pair), the rest of the
// area 0.
void layOut(Load& load, int format, const std::vector<unsigned char>& bytes, int count, bool whole,
            unsigned char tapeSum)
{
    std::vector<unsigned char> tape(bytes);
    if (whole && count % 2 == 1)
        tape.push_back(tapeSum);
    const std::size_t pairs = std::min<std::size_t>(tape.size() / 2, Load::secondHalfArea);
    std::memset(load.data, 0, sizeof load.data);
    load.setFormat(format);
    load.setByteCount(count);
    if (format == 1) {
        std::copy(tape.begin(), tape.begin() + static_cast<std::ptrdiff_t>(2 * pairs), load.data);
        return;
    }
    for (std::size_t j = 0; j < pairs; ++j)
        interleaveBits(reverseBits(tape[2 * j]), reverseBits(tape[2 * j + 1]), &load.data[j],
                       &load.data[Load::secondHalfArea + j]);
    load.mergeHalves();
}

// How well two copies agree: 0 when they cannot be one load (one holds more
// bytes than the other's whole load, or both are whole with different
// counts, or fewer than half the bytes both hold agree: noise that leaves
// the framing whole spoils bytes without moving them). A few bytes that
// agree, or two whole copies with one count and check sum, are evidence
// that the captures are of one tape; two copies that hold no bytes in
// common match only by their place.
// Bytes that agree by chance between loads of different tapes: one in 256
// for each; four that agree are evidence.
constexpr std::size_t evidentBytes = 4;

struct Likeness {
    long score = 0;
    bool evidence = false;
};

Likeness likeness(const Copy& a, const Copy& b)
{
    const auto heldA = static_cast<int>(a.bytes.size());
    const auto heldB = static_cast<int>(b.bytes.size());
    if ((a.whole && heldB > a.count) || (b.whole && heldA > b.count))
        return {};
    if (a.whole && b.whole && a.count != b.count)
        return {};
    const std::size_t common = std::min(a.bytes.size(), b.bytes.size());
    std::size_t equal = 0;
    for (std::size_t i = 0; i < common; ++i)
        equal += a.bytes[i] == b.bytes[i] ? 1 : 0;
    const bool sameEnd = a.whole && b.whole && a.tapeSum == b.tapeSum;
    if (common == 0)
        return {sameEnd ? 3 : 1, sameEnd};
    if (equal * 2 < common)
        return {};
    return {2 + static_cast<long>(equal) + (sameEnd ? 2 : 0), sameEnd || equal >= evidentBytes};
}

long slotLikeness(const Slot& slot, const Copy& copy, bool& evidence)
{
    long best = 0;
    evidence = false;
    for (const Copy& held : slot.copies) {
        const Likeness like = likeness(held, copy);
        if (like.score > best)
            best = like.score;
        evidence = evidence || like.evidence;
    }
    return best;
}

// Adds a capture's copies to the tape: the alignment of the two sequences
// with the most agreement (a common subsequence weighted by the likeness of
// each pair), each copy that matches added to its load, the others made
// loads of their own at their place. False when no pair with evidence
// matched.
bool addCapture(std::vector<Slot>& slots, std::vector<Copy>& copies)
{
    const std::size_t n = slots.size();
    const std::size_t m = copies.size();
    std::vector<long> score(n * m, 0);
    std::vector<char> evidence(n * m, 0);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < m; ++j) {
            bool backed = false;
            score[i * m + j] = slotLikeness(slots[i], copies[j], backed);
            evidence[i * m + j] = backed ? 1 : 0;
        }
    // best[i][j]: the most agreement of the first i loads with the first j copies.
    std::vector<long> best((n + 1) * (m + 1), 0);
    auto at = [&](std::size_t i, std::size_t j) -> long& { return best[i * (m + 1) + j]; };
    for (std::size_t i = 1; i <= n; ++i)
        for (std::size_t j = 1; j <= m; ++j) {
            long value = std::max(at(i - 1, j), at(i, j - 1));
            const long pair = score[(i - 1) * m + (j - 1)];
            if (pair > 0)
                value = std::max(value, at(i - 1, j - 1) + pair);
            at(i, j) = value;
        }
    std::vector<std::pair<std::size_t, std::size_t>> matches;
    bool anyEvidence = false;
    for (std::size_t i = n, j = m; i > 0 && j > 0;) {
        const long pair = score[(i - 1) * m + (j - 1)];
        if (pair > 0 && at(i, j) == at(i - 1, j - 1) + pair) {
            matches.emplace_back(i - 1, j - 1);
            anyEvidence = anyEvidence || evidence[(i - 1) * m + (j - 1)] != 0;
            --i;
            --j;
        } else if (at(i, j) == at(i - 1, j)) {
            --i;
        } else {
            --j;
        }
    }
    if (!anyEvidence)
        return false;
    std::reverse(matches.begin(), matches.end());
    matches.emplace_back(n, m);  // the end of both

    std::vector<Slot> tape;
    std::size_t i = 0;
    std::size_t j = 0;
    for (const auto& [slot, copy] : matches) {
        // Between two matches the tape's loads first, then the capture's.
        for (; i < slot; ++i)
            tape.push_back(std::move(slots[i]));
        for (; j < copy; ++j)
            tape.push_back(Slot{{std::move(copies[j])}});
        if (slot < n) {
            tape.push_back(std::move(slots[i++]));
            tape.back().copies.push_back(std::move(copies[j++]));
        }
    }
    slots = std::move(tape);
    return true;
}

std::string loadHead(int number) { return "Load " + std::to_string(number) + ": "; }

// The merged load: a copy's load, numbered and laid out in the tape's
// format (the bytes moved only when the format differs).
Load takeLoad(const Copy& copy, int number, int format)
{
    Load load = *copy.load;
    load.setLoadNumber(number);
    if (load.getFormat() != format)
        layOut(load, format, copy.bytes, copy.count, copy.whole, copy.tapeSum);
    return load;
}

// The intact copy most intact copies agree with; of those, the earliest
// capture's that follows an intact load there (the lengths around a
// damaged load are measured on its damage), else the earliest capture's.
MergedLoad takeIntact(const std::vector<const Copy*>& intact, int number, int format,
                      const std::vector<Capture>& captures)
{
    auto agree = [](const Copy* one, const Copy* other) {
        return one->bytes == other->bytes && one->tapeSum == other->tapeSum;
    };
    const Copy* chosen = nullptr;
    std::size_t agreeing = 0;
    for (const Copy* copy : intact) {
        const auto same = static_cast<std::size_t>(std::count_if(
            intact.begin(), intact.end(), [&](const Copy* other) { return agree(copy, other); }));
        if (same > agreeing) {
            chosen = copy;
            agreeing = same;
        }
    }
    for (const Copy* copy : intact) {
        if (copy->afterIntact && agree(copy, chosen)) {
            chosen = copy;
            break;
        }
    }
    MergedLoad merged{takeLoad(*chosen, number, format), "", captures[chosen->capture].name,
                      MergedLoad::Kind::intact};
    merged.line = loadHead(number) + "from " + merged.source;
    if (agreeing < intact.size())
        merged.line += "; intact copies differ, " + std::to_string(agreeing) + " of " +
                       std::to_string(intact.size()) + " hold these bytes";
    return merged;
}

// "bytes 0-211 from take1.wav, 212-499 from take2.wav"
std::string sourceRuns(const std::vector<const Copy*>& source, const std::vector<Capture>& captures)
{
    std::string text;
    for (std::size_t begin = 0; begin < source.size();) {
        std::size_t end = begin;
        while (end + 1 < source.size() && source[end + 1]->capture == source[begin]->capture)
            ++end;
        text += text.empty() ? "bytes " : ", ";
        text += std::to_string(begin);
        if (end > begin) {
            text += '-';
            text += std::to_string(end);
        }
        text += " from " + captures[source[begin]->capture].name;
        begin = end + 1;
    }
    return text;
}

// Damaged copies combined byte by byte.
MergedLoad combine(const std::vector<Copy>& copies, int number, int format,
                   const std::vector<Capture>& captures)
{
    // The load's end: the byte count and check sum that most whole copies read.
    const Copy* end = nullptr;
    std::size_t endVotes = 0;
    for (const Copy& copy : copies) {
        if (!copy.whole)
            continue;
        const auto votes = static_cast<std::size_t>(
            std::count_if(copies.begin(), copies.end(), [&copy](const Copy& other) {
                return other.whole && other.count == copy.count && other.tapeSum == copy.tapeSum;
            }));
        if (votes > endVotes) {
            end = &copy;
            endVotes = votes;
        }
    }
    const std::size_t limit = end != nullptr ? static_cast<std::size_t>(end->count) : Load::dataSize;

    // Copies broken off before their end first: their bytes before the break
    // are as framed, while a whole damaged copy holds a wrong byte somewhere.
    std::vector<const Copy*> ranked;
    for (const Copy& copy : copies)
        ranked.push_back(&copy);
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const Copy* a, const Copy* b) { return !a->whole && b->whole; });
    std::size_t length = 0;
    for (const Copy* copy : ranked)
        length = std::max(length, std::min(copy->bytes.size(), limit));

    std::vector<unsigned char> bytes(length);
    std::vector<const Copy*> source(length);
    for (std::size_t i = 0; i < length; ++i) {
        std::size_t votes = 0;
        for (const Copy* copy : ranked) {
            if (copy->bytes.size() <= i)
                continue;
            const unsigned char value = copy->bytes[i];
            const auto same = static_cast<std::size_t>(
                std::count_if(ranked.begin(), ranked.end(), [i, value](const Copy* other) {
                    return other->bytes.size() > i && other->bytes[i] == value;
                }));
            if (same > votes) {
                votes = same;
                bytes[i] = value;
                source[i] = copy;
            }
        }
    }

    // A damaged load that one capture alone holds stays as its decode left it.
    if (copies.size() > 1 && end != nullptr && length == limit && checkSumOf(bytes) == end->tapeSum) {
        // Read to its end with the check sum the tape holds: intact. Its
        // header, footer and gap are those of the copy that read the end.
        MergedLoad merged{*end->load, "", captures[end->capture].name, MergedLoad::Kind::combined};
        Load& load = merged.load;
        load.setLoadNumber(number);
        layOut(load, format, bytes, end->count, true, end->tapeSum);
        load.setReadCheckSum(end->tapeSum);
        load.setCheckSum(end->tapeSum);
        load.setCheckSumRead(true);
        load.setDamage(Load::Damage::none, 0.0);
        const std::string runs = sourceRuns(source, captures);
        merged.line = loadHead(number) + (runs.empty() ? "from " + merged.source : runs) +
                      "; checksum matches";
        return merged;
    }

    // The longest run: the copy that holds the most gives the cause and the
    // place, and its header, footer and gap.
    const Copy* best = &copies.front();
    for (const Copy& copy : copies)
        if (std::min(copy.bytes.size(), limit) > std::min(best->bytes.size(), limit))
            best = &copy;
    MergedLoad merged{takeLoad(*best, number, format), "", captures[best->capture].name,
                      MergedLoad::Kind::damaged};
    const bool changed = best->bytes.size() != length ||
                         !std::equal(bytes.begin(), bytes.end(), best->bytes.begin());
    if (changed) {
        const int count = best->bytes.size() > length ? static_cast<int>(length) : best->count;
        layOut(merged.load, format, bytes, count, best->whole && count == best->count,
               best->tapeSum);
        merged.load.setCheckSum(checkSumOf(bytes));
    }
    const bool inEvery = copies.size() == captures.size();
    merged.line = loadHead(number) + "damaged in every capture" +
                  (inEvery ? "" : " that holds it") + "; " + damageCause(*best->load) + " in " +
                  merged.source;
    return merged;
}

MergedLoad mergeSlot(const Slot& slot, int number, int format, const std::vector<Capture>& captures)
{
    std::vector<const Copy*> intact;
    for (const Copy& copy : slot.copies)
        if (copy.intact)
            intact.push_back(&copy);
    if (!intact.empty())
        return takeIntact(intact, number, format, captures);
    return combine(slot.copies, number, format, captures);
}

}  // namespace

std::string damageCause(const Load& load)
{
    std::string line = damageLine(load);
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    const std::string head = loadHead(load.getLoadNumber());
    if (line.compare(0, head.size(), head) == 0)
        line.erase(0, head.size());
    // The cause and place alone: what a copy read on past a bad bit went on
    // to find belongs to that copy, not to the merged load.
    const std::size_t readOn = line.find("; ");
    if (readOn != std::string::npos)
        line.erase(readOn);
    static const std::regex byteCount(" after [0-9]+ bytes?$");
    return std::regex_replace(line, byteCount, "");
}

TapeMerge mergeCaptures(const std::vector<Capture>& captures, const LoadFormatRule& formatOf)
{
    TapeMerge merge;
    std::vector<Slot> slots;
    std::string namesBefore;
    for (std::size_t c = 0; c < captures.size(); ++c) {
        std::vector<Copy> copies;
        bool afterIntact = true;
        for (const Load& load : captures[c].loads) {
            copies.push_back(copyOf(load, static_cast<int>(c)));
            copies.back().afterIntact = afterIntact;
            afterIntact = copies.back().intact;
        }
        if (slots.empty()) {
            for (Copy& copy : copies)
                slots.push_back(Slot{{std::move(copy)}});
        } else if (!copies.empty() && !addCapture(slots, copies)) {
            merge.refusal = captures[c].name + ": no load matches one of " + namesBefore +
                            "; the captures are of different tapes";
            return merge;
        }
        if (!captures[c].loads.empty())
            namesBefore += (namesBefore.empty() ? "" : ", ") + captures[c].name;
    }
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        merge.loads.push_back(mergeSlot(slots[i], number, formatOf(number), captures));
    }
    return merge;
}
