namespace korvane::chess { int placeholder_unit = 0; }
