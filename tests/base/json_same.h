// Compares two JSON values as the same type all the way down (== would let
// 1 and 1u or 1.0 pass as one), object keys in order. Walks on a stack of its
// own, so deeply nested documents compare without recursion.
#pragma once

#include <utility>
#include <vector>

#include "base/json.h"

inline bool sameValue(const om::Json& a, const om::Json& b) {
  std::vector<std::pair<const om::Json*, const om::Json*>> todo{{&a, &b}};
  while (!todo.empty()) {
    auto [x, y] = todo.back();
    todo.pop_back();
    if (x->type() != y->type() || x->size() != y->size()) return false;
    if (x->is_object()) {
      auto i = x->begin(), j = y->begin();
      for (; i != x->end(); ++i, ++j) {
        if (i.key() != j.key()) return false;
        todo.emplace_back(&*i, &*j);
      }
    } else if (x->is_array()) {
      for (size_t k = 0; k < x->size(); k++) todo.emplace_back(&(*x)[k], &(*y)[k]);
    } else if (*x != *y) {
      return false;
    }
  }
  return true;
}
