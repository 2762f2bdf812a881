/*
 * Helpers for length-prefixed and zero-terminated strings: conversion between the two, copying and
 * appending capped at 255 characters, heap duplicates built on dupmem, in-place trimming, and a
 * comparison that can fold ASCII case. Null arguments give no-ops, empty strings or null results.
 */
#include "foundation/TextUtils.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kMaxLength = 255;

unsigned char FoldCase(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

bool IsSpace(unsigned char c) {
    // Space, plus the ASCII controls from tab through carriage return (9 to 13).
    return c == ' ' || (c >= '\t' && c <= '\r');
}

}  // namespace

void ctopstr(StringPtr out, const char* text) {
    if (!out)
        return;
    const size_t length = text ? strnlen(text, kMaxLength) : 0;
    out[0] = static_cast<unsigned char>(length);
    if (length > 0)
        std::memcpy(out + 1, text, length);
}

void ptocstr(char* out, ConstStringPtr text) {
    if (!out)
        return;
    const size_t length = text ? text[0] : 0;
    if (length > 0)
        std::memcpy(out, text + 1, length);
    out[length] = '\0';
}

void pstrcpy(StringPtr out, ConstStringPtr text) {
    if (!out)
        return;
    if (!text) {
        out[0] = 0;
        return;
    }
    // memmove because out and text may overlap; the length byte and the text are copied together.
    std::memmove(out, text, size_t(text[0]) + 1);
}

void pstrcat(StringPtr out, ConstStringPtr text) {
    if (!out || !text)
        return;
    // Appending 10 characters to a 250-character string: room is 5, so only 5 are added and the
    // length byte becomes 255.
    const size_t room = kMaxLength - out[0];
    const size_t added = text[0] < room ? text[0] : room;
    std::memmove(out + 1 + out[0], text + 1, added);
    out[0] = static_cast<unsigned char>(out[0] + added);
}

unsigned char* pstrdup(ConstStringPtr text) {
    if (!text)
        return nullptr;
    return static_cast<unsigned char*>(dupmem(text, size_t(text[0]) + 1));
}

char* dupstr(const char* text) {
    if (!text)
        return nullptr;
    return static_cast<char*>(dupmem(text, std::strlen(text) + 1));
}

void* dupmem(const void* bytes, size_t size) {
    if (!bytes)
        return nullptr;
    // A size of 0 still allocates one zeroed byte, so a non-null source gives null only when the
    // allocation fails.
    void* copy = std::calloc(1, size ? size : 1);
    if (copy && size > 0)
        std::memcpy(copy, bytes, size);
    return copy;
}

void* memdup(const void* bytes, size_t size) {
    return dupmem(bytes, size);
}

char* trim(char* text) {
    if (!text || !*text)
        return text;
    const char* start = text;
    while (*start && IsSpace(static_cast<unsigned char>(*start)))
        ++start;
    size_t length = std::strlen(start);
    while (length > 0 && IsSpace(static_cast<unsigned char>(start[length - 1])))
        --length;
    std::memmove(text, start, length);
    text[length] = '\0';
    return text;
}

int CompareStrings(int caseSensitive, const char* a, const char* b) {
    // One null sorts first: a null and b non-null gives 0 - 1 = -1; two nulls give 0.
    if (!a || !b)
        return (b == nullptr) - (a == nullptr);
    const auto* left = reinterpret_cast<const unsigned char*>(a);
    const auto* right = reinterpret_cast<const unsigned char*>(b);
    for (;; ++left, ++right) {
        const unsigned char l = caseSensitive ? *left : FoldCase(*left);
        const unsigned char r = caseSensitive ? *right : FoldCase(*right);
        // Stops at the first difference or at the shared terminator; bytes compare unsigned, so
        // 0x80 sorts after 'z'.
        if (l != r || l == 0)
            return int(l) - int(r);
    }
}
