# A small tree for the check's own test: three lines and a program of its own.
set(NP_AREA_RANKS
    "app"
    "kit"
    "platform")
set(NP_AREA_APART tool)
