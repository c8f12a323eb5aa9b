// Element records of units, areas, regions, pricing zones, fuels and bids.
