-- ARGV: P, room
local rk = P .. 'room:' .. ARGV[2]
local occ = redis.call('HGET', rk, 'occ')
if not occ then return 0 end
if tonumber(occ) > 0 then redis.call('HINCRBY', rk, 'occ', -1) end
reindex(ARGV[2])
return 1
