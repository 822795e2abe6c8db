// The reference for tegn's start and end as a process: a C++ program that
// does nothing, linked as tegn is (the same libraries, loaded the same way).
int main() { return 0; }
