#pragma once
// Indexed binary heap of candidate ids keyed by doubles.

#include <vector>

namespace lbl {

class CandidateQueue
{
public:
    CandidateQueue(int capacity, int largestId, bool smallestFirst);

    // Throws InternalException::Full when the heap is full or the id is out of range.
    void insert(int id, double key);
    // Throws InternalException::Empty when the heap is empty.
    int extract();
    void remove(int id);
    void decreaseKey(int id);
    bool contains(int id) const;
    int size() const { return m_size; }
    double key(int id) const;

private:
    bool before(double a, double b) const { return m_smallestFirst ? a < b : a > b; }
    void place(int position, int id, double key);
    void moveUp(int position);
    void moveDown(int position);

    int m_capacity;
    int m_largestId;
    int m_size = 0;
    bool m_smallestFirst;
    std::vector<int> m_ids;
    std::vector<double> m_keys;
    std::vector<int> m_position;
};

} // namespace lbl
