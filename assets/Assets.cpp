// The artwork is compiled in as Qt resources, which Qt builds as objects of their own; a
// library still needs a source file of its own to exist.
