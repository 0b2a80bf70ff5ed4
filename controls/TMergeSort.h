#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

// A stable sort that stays defined for any comparison. std::stable_sort is undefined behaviour
// when the comparison is not a strict weak order; here the result is always a permutation of the
// input, and an element only passes one before it when less(later, earlier) holds.
template <typename Iterator, typename Less> void MergeSort(Iterator first, Iterator last, Less less)
{
    using Value = typename std::iterator_traits<Iterator>::value_type;
    const std::ptrdiff_t size = last - first;
    // Short runs by insertion first: fewer passes, and cheaper than merging pairs.
    constexpr std::ptrdiff_t run = 32;
    for (std::ptrdiff_t begin = 0; begin < size; begin += run) {
        const Iterator runEnd = first + std::min(begin + run, size);
        for (Iterator i = first + begin + 1; i < runEnd; ++i) {
            Value value = std::move(*i);
            Iterator hole = i;
            for (; hole != first + begin && less(value, *(hole - 1)); --hole)
                *hole = std::move(*(hole - 1));
            *hole = std::move(value);
        }
    }
    std::vector<Value> left;
    for (std::ptrdiff_t width = run; width < size; width *= 2) {
        for (std::ptrdiff_t begin = 0; begin + width < size; begin += 2 * width) {
            const Iterator middle = first + begin + width;
            const Iterator end = first + std::min(begin + 2 * width, size);
            left.assign(std::make_move_iterator(first + begin), std::make_move_iterator(middle));
            auto l = left.begin();
            Iterator r = middle;
            Iterator out = first + begin;
            while (l != left.end() && r != end)
                *out++ = less(*r, *l) ? std::move(*r++) : std::move(*l++);
            std::move(l, left.end(), out);
        }
    }
}
