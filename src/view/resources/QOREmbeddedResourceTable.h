#pragma once

#include <cstdint>

// The generated part of the resources: one entry per resource, sorted by key.
struct QOREmbeddedResourceEntry
{
    std::uint32_t key;
    const char* name;
    const unsigned char* data;
    int size;
};

extern const QOREmbeddedResourceEntry qorEmbeddedResourceTable[];
extern const char* const qorEmbeddedResourceNames[]; // in the order they were made
extern const int qorEmbeddedResourceCount;
