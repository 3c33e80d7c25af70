// The method records of a class definition, built from a list of routines
// and their declarations.
//
// The host reads the table as a run of four-word records: routine, zero,
// declaration, zero. The routines differ in type, so the table is a nest of
// structs, one record per level, rather than an array; being built by a
// constant expression, it is constant data and nothing runs at load time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace yenc {

using Word = std::intptr_t;

inline constexpr std::size_t kMethodRecordWords = 4;

template <typename Routine>
struct MethodRecord {
  Routine routine;
  Word zero2;
  const char *declaration;
  Word zero4;
};

template <typename... Routines>
struct MethodRecords;

template <typename Routine>
struct MethodRecords<Routine> {
  MethodRecord<Routine> first;
};

template <typename Routine, typename... Rest>
struct MethodRecords<Routine, Rest...> {
  MethodRecord<Routine> first;
  MethodRecords<Rest...> rest;
};

template <typename Routine>
constexpr MethodRecord<Routine> Method(Routine routine, const char *declaration) {
  return {routine, 0, declaration, 0};
}

template <typename Routine, typename... Rest>
constexpr MethodRecords<Routine, Rest...> MethodTableOf(MethodRecord<Routine> first, MethodRecord<Rest>... rest) {
  if constexpr (sizeof...(Rest) == 0) {
    return {first};
  } else {
    return {first, MethodTableOf(rest...)};
  }
}

// Whether the table declares the given methods, all of them and in their order.
template <std::size_t Count, typename Routine, typename... Rest>
constexpr bool DeclaresMethods(const MethodRecords<Routine, Rest...> &table, const char *const (&declarations)[Count],
                               std::size_t record = 0) {
  if (record >= Count || std::string_view(table.first.declaration) != declarations[record]) return false;
  if constexpr (sizeof...(Rest) == 0) {
    return record + 1 == Count;
  } else {
    return DeclaresMethods(table.rest, declarations, record + 1);
  }
}

}  // namespace yenc
