#pragma once
// A job of fixed steps as a table, in the order its screen runs them. The count a screen asks for is
// the table's size; a step outside the table shows no text and runs nothing.

#include <QString>

#include <cstddef>

class DizServices;

struct JobStep
{
    // What the screen shows as the step starts; null for a step that shows no text of its own.
    const char* text;
    // What the step runs on its thread; its result becomes the job's flag. Null: the step runs
    // nothing and the flag stays as it is.
    bool (*run)(DizServices& services);
    // The downloads of the step leave every local row whose change has not reached the server as
    // it is.
    bool keepsLocalChanges;
};

class JobSteps
{
public:
    // failed: shown in place of a step's own text once an earlier step has failed; null for a job
    // that always shows the step's own text.
    template <std::size_t N>
    constexpr JobSteps(const JobStep (&table)[N], const char* failed = nullptr)
        : steps(table), size(int(N)), failedText(failed)
    {
    }

    int count() const { return size; }
    // The step, or null for a step outside the job.
    const JobStep* at(int step) const { return step >= 0 && step < size ? steps + step : nullptr; }
    bool keepsLocalChanges(int step) const
    {
        const JobStep* entry = at(step);
        return entry && entry->keepsLocalChanges;
    }
    // The text shown as the step starts, given whether every earlier step succeeded.
    QString startText(int step, bool earlierSucceeded) const
    {
        const JobStep* entry = at(step);
        if (!entry)
            return QString();
        if (step > 0 && !earlierSucceeded && failedText)
            return QString::fromUtf8(failedText);
        return QString::fromUtf8(entry->text);
    }

private:
    const JobStep* steps;
    int size;
    const char* failedText;
};
