/*
 * Picks the array sizes for SerializableLookup from a fixed ascending list. GetPrime serves a
 * requested capacity; ExpandPrime serves growth, doubling the old size and passing the result to
 * GetPrime unless it exceeds the cap. The lookup also takes the first list entry as its default
 * size.
 */
#include "framework/localization/SerializableLookup.h"

namespace Tavrin::Services::Localization::Utils::Collections::SerializableCollections {

// GetPrime takes the first entry that fits, so the list must stay ascending. Its last entry equals
// kMaxPrime, so a size ExpandPrime passes on always finds a prime.
const std::vector<std::int32_t>& LookupPrimes::Table() {
  // The first 72 are the usual hash-table primes; the rest go on at about 1.2 times each.
  static const std::vector<std::int32_t> primes = {
      3,          7,          11,         17,         23,        29,        37,        47,        59,        71,        89,
      107,        131,        163,        197,        239,       293,       353,       431,       521,       631,       761,
      919,        1103,       1327,       1597,       1931,      2333,      2801,      3371,      4049,      4861,      5839,
      7013,       8419,       10103,      12143,      14591,     17519,     21023,     25229,     30293,     36353,     43627,
      52361,      62851,      75431,      90523,      108631,    130363,    156437,    187751,    225307,    270371,    324449,
      389357,     467237,     560689,     672827,     807403,    968897,    1162687,   1395263,   1674319,   2009191,   2411033,
      2893249,    3471899,    4166287,    4999559,    5999471,   7199369,   8639249,   10367101,  12440537,  14928671,  17914409,
      21497293,   25796759,   30956117,   37147349,   44576837,  53492207,  64190669,  77028803,  92434613,  110921543, 133105859,
      159727031,  191672443,  230006941,  276008387,  331210079, 397452101, 476942527, 572331049, 686797261, 824156741, 988988137,
      1186785773, 1424142949, 1708971541, 2050765853, 2146435069};
  return primes;
}

std::int32_t LookupPrimes::GetPrime(std::int64_t min) {
  if (min < 0) throw std::out_of_range("Arg_HTCapacityOverflow");
  for (std::int32_t p : Table())
    if (p >= min) return p;
  // Reached only above the last prime; the lookup's capacities are 32-bit, so the cast keeps them
  // unchanged.
  return static_cast<std::int32_t>(min);
}

std::int32_t LookupPrimes::ExpandPrime(std::int32_t oldSize) {
  // Doubled in 64 bits, because 1073741824 and up would overflow 32. A full table of 3 wants 6 and
  // gets 7.
  const std::int64_t wanted = 2 * static_cast<std::int64_t>(oldSize);
  if (wanted > kMaxPrime) {
    // From 1073217535 the double passes the cap, so growth lands on kMaxPrime; a table already
    // that large throws.
    if (oldSize >= kMaxPrime) throw std::length_error("Arg_HTCapacityOverflow");
    return kMaxPrime;
  }
  return GetPrime(wanted);
}

}  // namespace Tavrin::Services::Localization::Utils::Collections::SerializableCollections
