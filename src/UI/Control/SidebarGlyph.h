#pragma once

// The sidebar's pictograms, one per page.
enum class SidebarGlyph { home, notes, plugins, history, dictionary, writing, shortcuts, settings };
