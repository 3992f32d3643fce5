// A context menu: items by command number with their text, greyed and check marks.
// Tracking it shows it at a point and gives the command chosen (0: none).
#pragma once
#include <functional>
#include <string>
#include <vector>

class CPopupMenu {
public:
    struct Entry {
        int id;
        std::string text;   // Windows-1252
        bool grayed = false;
        bool checked = false;
    };

    void Append(int id, const std::string& text) { Items.push_back({id, text}); }
    void EnableItem(int id, bool enable) {
        if (Entry* e = Find(id)) e->grayed = !enable;
    }
    void CheckItem(int id, bool check) {
        if (Entry* e = Find(id)) e->checked = check;
    }
    Entry* Find(int id) {
        for (Entry& e : Items)
            if (e.id == id) return &e;
        return nullptr;
    }
    // Shows the menu centred on the point; the command chosen, never a greyed one.
    int Track(int x, int y) const;

    std::vector<Entry> Items;
};

// How menus are shown: the window's runner, or a test's choice. Null: nothing is chosen.
using PopupRunner = std::function<int(const CPopupMenu&, int x, int y)>;
void SetPopupRunner(PopupRunner runner);
