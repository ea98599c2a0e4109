#pragma once
// An ordered list of texts that reports every change, as the framework's string list does: the
// command queue's sending handler hangs on that change event. Held in a deque: the queue takes
// its head off at every reply, and that must not cost more the more is still waiting.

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

    int Add(const std::string& text)
    {
        Items.push_back(text);
        Changed();
        return Count() - 1;
    }
    void Insert(int index, const std::string& text)
    {
        Items.insert(Items.begin() + index, text);
        Changed();
    }
    void Delete(int index)
    {
        Items.erase(Items.begin() + index);
        Changed();
    }
    void Clear()
    {
        if (Items.empty()) return;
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
};

}  // namespace ulmar
