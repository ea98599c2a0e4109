#pragma once
// An ordered list of texts that reports every change, as the framework's string list does: the
// command queue's sending handler hangs on that change event. Held in a deque: the queue takes
// its head off at every reply, and that must not cost more the more is still waiting. It counts
// the texts that ever entered and left it, so a queue that is added to at its end and taken from
// at its head tells whether a given text has left it by now.

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace ulmar {

class TStringList {
public:
    std::function<void()> OnChange;

    int Count() const { return static_cast<int>(Items.size()); }
    const std::string& operator[](int index) const { return Items.at(static_cast<size_t>(index)); }
    std::vector<std::string> Strings() const { return {Items.begin(), Items.end()}; }
    unsigned long long Entered() const { return EnteredCount; }
    unsigned long long Left() const { return LeftCount; }

    int Add(const std::string& text)
    {
        Items.push_back(text);
        ++EnteredCount;
        Changed();
        return Count() - 1;
    }
    void Insert(int index, const std::string& text)
    {
        Items.insert(Items.begin() + index, text);
        ++EnteredCount;
        Changed();
    }
    // A text that left is put back at the head: it has not left after all, so whoever waits for
    // the texts before it to leave still waits for this one.
    void PutBack(const std::string& text)
    {
        Items.push_front(text);
        if (LeftCount > 0) --LeftCount;
        Changed();
    }
    void Delete(int index)
    {
        Items.erase(Items.begin() + index);
        ++LeftCount;
        Changed();
    }
    void Clear()
    {
        if (Items.empty()) return;
        LeftCount += Items.size();
        Items.clear();
        Changed();
    }
    int IndexOf(const std::string& text) const
    {
        for (size_t i = 0; i < Items.size(); ++i)
            if (Items[i] == text) return static_cast<int>(i);
        return -1;
    }

private:
    void Changed()
    {
        if (OnChange) OnChange();
    }

    std::deque<std::string> Items;
    unsigned long long EnteredCount = 0;
    unsigned long long LeftCount = 0;
};

}  // namespace ulmar
