-- ARGV: P, id
forgetNode(ARGV[2])
return 1
