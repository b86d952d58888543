/*
 * Keeps ids in an array heap with the front entry at position 0 and the children of position p at
 * 2p + 1 and 2p + 2. m_position maps an id back to its position, or -1 when absent, so remove and
 * decreaseKey find an entry without a search. Every move goes through place, which keeps the three
 * arrays in step.
 */
#include "CandidateQueue.h"

#include "InternalException.h"

namespace lbl {

CandidateQueue::CandidateQueue(int capacity, int largestId, bool smallestFirst)
    : m_capacity(capacity < 0 ? 0 : capacity), m_largestId(largestId), m_smallestFirst(smallestFirst),
      m_ids(m_capacity), m_keys(m_capacity), m_position(largestId < 0 ? 0 : largestId + 1, -1)
{
}

void CandidateQueue::place(int position, int id, double key)
{
    m_ids[position] = id;
    m_keys[position] = key;
    m_position[id] = position;
}

// The moving entry is held aside while its parents shift down, and is written once at the end.
void CandidateQueue::moveUp(int position)
{
    const int id = m_ids[position];
    const double key = m_keys[position];
    while (position > 0) {
        const int parent = (position - 1) / 2;
        if (!before(key, m_keys[parent]))
            break;
        place(position, m_ids[parent], m_keys[parent]);
        position = parent;
    }
    place(position, id, key);
}

void CandidateQueue::moveDown(int position)
{
    const int id = m_ids[position];
    const double key = m_keys[position];
    while (true) {
        const int left = 2 * position + 1;
        if (left >= m_size)
            break;
        const int right = left + 1;
        int child = left;
        // On equal keys the right child goes first.
        if (right < m_size && !before(m_keys[left], m_keys[right]))
            child = right;
        if (!before(m_keys[child], key))
            break;
        place(position, m_ids[child], m_keys[child]);
        position = child;
    }
    place(position, id, key);
}

// The id must not be in the heap yet, since m_position has room for one position per id.
void CandidateQueue::insert(int id, double key)
{
    if (m_size >= m_capacity || id < 0 || id > m_largestId)
        throw InternalException::Full();
    place(m_size, id, key);
    ++m_size;
    moveUp(m_size - 1);
}

int CandidateQueue::extract()
{
    if (m_size == 0)
        throw InternalException::Empty();
    const int top = m_ids[0];
    m_position[top] = -1;
    --m_size;
    if (m_size > 0) {
        place(0, m_ids[m_size], m_keys[m_size]);
        moveDown(0);
    }
    return top;
}

void CandidateQueue::remove(int id)
{
    if (!contains(id))
        return;
    const int position = m_position[id];
    m_position[id] = -1;
    --m_size;
    // The removed entry was the last one, so there is no gap to fill.
    if (position == m_size)
        return;
    const int moved = m_ids[m_size];
    place(position, moved, m_keys[m_size]);
    // The entry filling the gap may come from another branch and belong higher or lower. moveUp
    // may shift it, hence the fresh look-up for moveDown.
    moveUp(position);
    moveDown(m_position[moved]);
}

void CandidateQueue::decreaseKey(int id)
{
    if (!contains(id))
        return;
    const int position = m_position[id];
    m_keys[position] -= 1;
    // A smaller key rises in a smallest-first heap and sinks in a largest-first one.
    moveUp(position);
    moveDown(m_position[id]);
}

bool CandidateQueue::contains(int id) const
{
    return id >= 0 && id <= m_largestId && m_position[id] != -1;
}

double CandidateQueue::key(int id) const
{
    // An absent id also gives 0; contains tells the two apart.
    return contains(id) ? m_keys[m_position[id]] : 0;
}

} // namespace lbl
