-- ARGV: P, room, open (0/1)
local rk = P .. 'room:' .. ARGV[2]
if redis.call('EXISTS', rk) == 0 then return 0 end
redis.call('HSET', rk, 'open', ARGV[3])
reindex(ARGV[2])
return 1
