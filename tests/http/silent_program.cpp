// A program that ends at once, reading nothing and writing nothing: a network helper that
// never answers.
int main() { return 0; }
