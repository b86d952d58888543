#pragma once
// Failures inside the engine: unreadable geometry kinds and misuse of the candidate queue.

#include <exception>

namespace lbl {
namespace InternalException {

class UnknownGeometry : public std::exception
{
public:
    const char* what() const noexcept override { return "Geometry Type is unknow"; }
};

class Full : public std::exception
{
public:
    const char* what() const noexcept override { return "This set is full..."; }
};

class Empty : public std::exception
{
public:
    const char* what() const noexcept override { return "This set is empty..."; }
};

} // namespace InternalException
} // namespace lbl
