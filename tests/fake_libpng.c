/* A library that calls itself libpng 1.4.0 and has nothing else. */
unsigned png_access_version_number(void) { return 10400; }
