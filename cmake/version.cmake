# The program's version, in this one place: the program's project, its
# --version and the fuzz tree take it from here, and a test holds the
# package's changelog and the manual page to it.
set(TOVEK_VERSION 0.1.0)
